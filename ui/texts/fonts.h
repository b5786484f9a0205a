#pragma once

#include <QFont>

namespace wixa {

// The program's one face, by family list: the classic Japanese UI font where
// it exists, then the Japanese UI faces of today's Windows, which may lack
// it, then IPA's proportional Gothic; Qt falls back per glyph to any face
// with Japanese glyphs after these. Using it as the application font
// too means the board's texts load no second face at start-up.
inline QFont JapaneseFont(int pixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("Yu Gothic UI"),
                      QStringLiteral("Meiryo UI"), QStringLiteral("IPAPGothic")});
    font.setPixelSize(pixelSize);
    // The Japanese faces' hinting programs are large: running them reads
    // about 1.5 MB more of the font file into memory at start-up, for glyphs
    // that look as good without.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

constexpr int FormFontPixels = 12;
constexpr int EditFontPixels = 17;

}  // namespace wixa
