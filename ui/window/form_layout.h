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

class BoardImage;

// Lays the form's controls out at their designed places and font sizes
// times the form's scale, centred in whatever client area the window has,
// with the form's background around them. The scale is the largest at
// which the designed client size fits the window, and never below
// SmallestScale; at the designed size it is 1 and every control is where
// and as it was designed. It lives as a child of the form and watches its
// resizes.
class FormLayout : public QObject {
public:
    static constexpr qreal SmallestScale = 0.5;

    FormLayout(QWidget* form, QSize designedClientSize);

    void AddControl(QWidget* control, const QRect& designed, int fontPixels);
    // A label takes the size of its text at the scaled font.
    void AddLabel(QLabel* label, QPoint designed, int fontPixels);
    void AddBoard(BoardImage* board, QPoint designed);

    // The client size at which the form shows its design one for one.
    void SetDesignedClientSize(QSize size);
    qreal Scale() const { return scale_; }
    // Where the designed client area lies in the window at the scale.
    QRect FormRect() const;

    // The scale at which a designed client size fits a client area.
    static qreal ScaleFor(QSize designed, QSize client);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Kind { Control, Label, Board };
    struct Placed {
        Kind kind;
        QPointer<QWidget> widget;
        QRect designed;
        int fontPixels;
    };

    void Apply();
    QRect Scaled(const QRect& designed) const;

    QWidget* form_;
    QSize designed_;
    qreal scale_ = 1.0;
    std::vector<Placed> placed_;
};

}  // namespace wixa
