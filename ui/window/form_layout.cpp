#include "window/form_layout.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <QtMath>

#include <algorithm>

#include "board/board_image.h"
#include "texts/fonts.h"

namespace wixa {

FormLayout::FormLayout(QWidget* form, QSize designedClientSize)
    : QObject(form), form_(form)
{
    SetDesignedClientSize(designedClientSize);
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

void FormLayout::AddBoard(BoardImage* board, QPoint designed)
{
    placed_.push_back({Kind::Board, board, QRect(designed, QSize()), 0});
    Apply();
}

void FormLayout::SetDesignedClientSize(QSize size)
{
    designed_ = size;
    // The smallest window still shows the whole form, at the smallest scale.
    form_->setMinimumSize(qCeil(size.width() * SmallestScale), qCeil(size.height() * SmallestScale));
    Apply();
}

qreal FormLayout::ScaleFor(QSize designed, QSize client)
{
    if (designed.isEmpty() || client.isEmpty())
        return 1.0;
    const qreal scale = std::min(qreal(client.width()) / designed.width(), qreal(client.height()) / designed.height());
    return std::max(SmallestScale, scale);
}

QRect FormLayout::FormRect() const
{
    const QSize shown(qRound(designed_.width() * scale_), qRound(designed_.height() * scale_));
    // Centred, the odd pixel of a margin on the right and at the bottom;
    // where even the smallest scale does not fit, the form starts at the
    // corner and the rest is cut off.
    const QPoint corner(std::max(0, (form_->width() - shown.width()) / 2),
                        std::max(0, (form_->height() - shown.height()) / 2));
    return {corner, shown};
}

// Each edge of a designed rectangle on the nearest pixel at the scale, so
// neighbours that touch by design still touch, and none overlap.
QRect FormLayout::Scaled(const QRect& designed) const
{
    const auto edge = [this](int e) { return qRound(e * scale_); };
    const QPoint corner = FormRect().topLeft();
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
    scale_ = ScaleFor(designed_, form_->size());
    for (const Placed& placed : placed_) {
        QWidget* widget = placed.widget;
        if (!widget)
            continue;
        if (placed.fontPixels > 0)
            widget->setFont(JapaneseFont(std::max(1, qRound(placed.fontPixels * scale_))));
        switch (placed.kind) {
        case Kind::Control:
            widget->setGeometry(Scaled(placed.designed));
            break;
        case Kind::Label:
            widget->move(Scaled(placed.designed).topLeft());
            widget->adjustSize();
            break;
        case Kind::Board:
            static_cast<BoardImage*>(widget)->SetScale(scale_);
            widget->move(Scaled(placed.designed).topLeft());
            break;
        }
    }
}

}  // namespace wixa
