#include "window/form_layout.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <QtMath>

#include <algorithm>

#include "board/board_geometry.h"
#include "texts/fonts.h"

namespace wixa {

FormLayout::FormLayout(QWidget* form, QSize designedClientSize)
    : QObject(form), form_(form), designed_(designedClientSize)
{
    // Nothing is placed yet, and nobody has connected to scaleSet: the
    // first control added lays the form out.
    SetMinimumSize();
    form->installEventFilter(this);
}

void FormLayout::AddControl(QWidget* control, const QRect& designed, int fontPixels)
{
    placed_.push_back({Kind::Control, control, designed, fontPixels});
    Apply();
}

void FormLayout::AddLabel(QLabel* label, QPoint designed, int fontPixels)
{
    placed_.push_back({Kind::Label, label, QRect(designed, QSize()), fontPixels});
    Apply();
}

void FormLayout::AddSelfSized(QWidget* control, QPoint designed)
{
    placed_.push_back({Kind::SelfSized, control, QRect(designed, QSize()), 0});
    Apply();
}

void FormLayout::SetDesignedClientSize(QSize size)
{
    designed_ = size;
    SetMinimumSize();
    Apply();
}

// The smallest window still shows the whole form, at the smallest scale.
void FormLayout::SetMinimumSize()
{
    form_->setMinimumSize(qCeil(designed_.width() * SmallestScale), qCeil(designed_.height() * SmallestScale));
}

qreal FormLayout::ScaleFor(QSize designed, QSize client)
{
    if (designed.isEmpty() || client.isEmpty())
        return 1.0;
    const qreal scale = std::min(qreal(client.width()) / designed.width(), qreal(client.height()) / designed.height());
    return std::max(SmallestScale, scale);
}

int FormLayout::FontPixelsAt(int designed, qreal scale)
{
    return std::max(1, qRound(designed * scale));
}

QRect FormLayout::FormRect(qreal scale) const
{
    const QSize shown(ControlEdge(designed_.width(), scale), ControlEdge(designed_.height(), scale));
    // Centred, the odd pixel of a margin on the right and at the bottom;
    // where even the smallest scale does not fit, the form starts at the
    // corner and the rest is cut off.
    const QPoint corner(std::max(0, (form_->width() - shown.width()) / 2),
                        std::max(0, (form_->height() - shown.height()) / 2));
    return {corner, shown};
}

// Each edge of a designed rectangle by the controls' edge rule.
QRect FormLayout::Scaled(const QRect& designed, qreal scale) const
{
    const auto edge = [scale](int e) { return ControlEdge(e, scale); };
    const QPoint corner = FormRect(scale).topLeft();
    return QRect(QPoint(edge(designed.left()), edge(designed.top())),
                 QPoint(edge(designed.left() + designed.width()), edge(designed.top() + designed.height())) -
                     QPoint(1, 1))
        .translated(corner);
}

bool FormLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_ && event->type() == QEvent::Resize)
        Apply();
    return false;
}

void FormLayout::Apply()
{
    const qreal scale = ScaleFor(designed_, form_->size());
    scale_ = scale;
    emit scaleSet(scale);
    for (const Placed& placed : placed_) {
        QWidget* widget = placed.widget;
        if (!widget)
            continue;
        if (placed.fontPixels > 0)
            widget->setFont(JapaneseFont(FontPixelsAt(placed.fontPixels, scale)));
        switch (placed.kind) {
        case Kind::Control:
            widget->setGeometry(Scaled(placed.designed, scale));
            break;
        case Kind::Label:
        case Kind::SelfSized:
            widget->move(Scaled(placed.designed, scale).topLeft());
            if (placed.kind == Kind::Label)
                widget->adjustSize();
            break;
        }
    }
}

}  // namespace wixa
