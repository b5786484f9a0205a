#pragma once

#include <QString>

// The program's own texts, exactly as they are shown.
namespace wixa::texts {

inline const QString Caption = QStringLiteral("\u3000WIXAヌポカミ\u3000(Ver.1.0\u30002026/12/15)");
inline const QString GreenLabel = QStringLiteral("緑 ：");
inline const QString WhiteLabel = QStringLiteral("白 ：");
inline const QString Start = QStringLiteral("スタート");
inline const QString Close = QStringLiteral("閉じる");
inline const QString Undo = QStringLiteral("戻る");
inline const QString TurnFieldAtStart = QStringLiteral("緑番 ：");
inline const QString GreenToMove = QStringLiteral("緑番：\u3000");
inline const QString WhiteToMove = QStringLiteral("白番：\u3000");
inline const QString WhiteWins = QStringLiteral("白の勝ちです。");
inline const QString GreenWins = QStringLiteral("緑の勝ちです。");
inline const QString Draw = QStringLiteral("引き分けです。");
inline const QString PassCaption = QStringLiteral("確認");
// Names for screen readers of the fields that have no label.
inline const QString TurnFieldName = QStringLiteral("手番");
inline const QString ResultFieldName = QStringLiteral("結果");
inline const QString PassText = QStringLiteral("打てる場所がありませんので、スキップします。");

// The board as screen readers read it: a table with a name, the title
// picture as its description until the first game, and cells named like
// "f4 空き 打てる".
inline const QString BoardName = QStringLiteral("盤面");
inline const QString TitleDescription = QStringLiteral("タイトル画面 WIXAヌポカミ");
inline const QString EmptyCell = QStringLiteral("空き");
inline const QString CanPlay = QStringLiteral("打てる");

// What screen readers speak as the game goes on, in the words the board and
// the fields show. %1 and %2 are sides (緑, 白), the rest cells and counts.
inline const QString SideGreen = QStringLiteral("緑");
inline const QString SideWhite = QStringLiteral("白");
// side, cell, discs turned, green's count, white's count
inline const QString SpokenMove = QStringLiteral("%1 %2、%3枚返して、緑 %4、白 %5。");
// the side to move next
inline const QString SpokenTurn = QStringLiteral("%1番です。");
inline const QString SpokenNoMove = QStringLiteral("そこには打てません。");
// the side that passes, the side that moves instead
inline const QString SpokenPass = QStringLiteral("%1は打てる場所がないのでスキップします。%2番です。");
// after a move that leaves neither side a move
inline const QString SpokenNeitherMoves = QStringLiteral("どちらも打てる場所がありません。");

}  // namespace wixa::texts
