#pragma once

#include <QKeySequence>
#include <QWidget>

#include <functional>
#include <optional>

#include "access/narration.h"
#include "board_view.h"
#include "game.h"

class QAction;
class QEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace wixa {

class BoardImage;
class FormLayout;
class WindowPlacement;

// The main form: owns the controls and the one game of the program's run.
// It wires the controls' events to the game and shows what the game reports
// through BoardView; it decides no rule and paints no pixel itself.
class TForm1 : public QWidget, public BoardView {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    // BoardView
    void PaintBoard() override;
    void PaintDisc(int side, int column, int row) override;
    void PaintMarker(int side, int column, int row) override;
    void ShowCounts(int green, int white) override;
    void ShowOutcome(Outcome outcome) override;
    void ClearScore() override;
    void ClearTurnText() override;
    void EnableUndo(bool enabled) override;
    void NotifyPass() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Image1MouseDown(std::optional<CellPos> cell);
    void Image1MouseMove(std::optional<CellPos> cell);
    void Image1TouchUp(std::optional<CellPos> cell);
    void PlayCell(CellPos cell, std::function<void()> then = {});
    void PassAnswered();
    void ShowTurnText(CellPos cell);

    BoardImage* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Button1;
    QPushButton* Button2;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QPushButton* Button3;

    template <typename Handler>
    QAction* AddShortcut(QKeySequence::StandardKey key, Handler handler);

    WindowPlacement* placement_ = nullptr;
    FormLayout* layout_ = nullptr;
    QAction* leaveFullScreen_ = nullptr;

    Game game_;
    Narration narration_;
    // The end of the press being played, kept while its pass notice is open.
    std::function<void()> pressDone_;
    bool iconRequested_ = false;
};

}  // namespace wixa
