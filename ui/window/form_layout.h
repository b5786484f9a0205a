#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <vector>

class QEvent;
class QLabel;
class QWidget;

namespace wixa {

// Lays the form's controls out at their designed places and font sizes
// times the form's scale, centred in whatever client area the window has,
// with the form's background around them. The scale is the largest at
// which the designed client size fits the window, and never below
// SmallestScale; at the designed size it is 1 and every control is where
// and as it was designed. It lives as a child of the form and watches its
// resizes. It is the one keeper of the scale: a control that sizes itself,
// such as the board, learns it from scaleSet.
class FormLayout : public QObject {
    Q_OBJECT

public:
    static constexpr qreal SmallestScale = 0.5;

    FormLayout(QWidget* form, QSize designedClientSize);

    void AddControl(QWidget* control, const QRect& designed, int fontPixels);
    // A label takes the size of its text at the scaled font.
    void AddLabel(QLabel* label, QPoint designed, int fontPixels);
    // A control that sizes itself to the scale is only moved; connect it to
    // scaleSet before adding it.
    void AddSelfSized(QWidget* control, QPoint designed);

    // The client size at which the form shows its design one for one.
    void SetDesignedClientSize(QSize size);

    // The scale at which a designed client size fits a client area.
    static qreal ScaleFor(QSize designed, QSize client);
    // The scale the form was last laid out at.
    qreal Scale() const { return scale_; }
    // A designed font's pixel size at a scale, as the controls take it.
    static int FontPixelsAt(int designed, qreal scale);

signals:
    // Each time the form is laid out, before the controls move: the scale
    // it is laid out at.
    void scaleSet(qreal scale);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Kind { Control, Label, SelfSized };
    struct Placed {
        Kind kind;
        QPointer<QWidget> widget;
        QRect designed;
        int fontPixels;
    };

    void SetMinimumSize();
    void Apply();
    // Where the designed client area lies in the window at a scale.
    QRect FormRect(qreal scale) const;
    QRect Scaled(const QRect& designed, qreal scale) const;

    QWidget* form_;
    QSize designed_;
    qreal scale_ = 1.0;
    std::vector<Placed> placed_;
};

}  // namespace wixa
