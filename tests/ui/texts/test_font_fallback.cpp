// Every text of the program on a machine without the IPA faces: run with a
// fontconfig configuration that hides them, and another Japanese face
// (Droid Sans Fallback here) installed. No text may show an empty box.
#include <QFontDatabase>
#include <QGlyphRun>
#include <QLineEdit>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

#include "app/application.h"
#include "board/board_image.h"
#include "texts/fonts.h"
#include "texts/texts.h"
#include "window/main_form.h"

namespace wixa::test::font_fallback {

namespace {

// The faces Qt draws `text` with in `font`, one per run of characters,
// and the characters that no face it chose can show.
struct Coverage {
    QStringList faces;
    QString missing;
};

Coverage CoverageOf(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();

    Coverage coverage;
    for (int i = 0; i < text.size(); ++i) {
        const char32_t character = text.at(i).unicode();
        bool shown = false;
        for (const QGlyphRun& run : layout.glyphRuns(i, 1)) {
            const QRawFont face = run.rawFont();
            if (!coverage.faces.contains(face.familyName()))
                coverage.faces << face.familyName();
            const QList<quint32> glyphs = run.glyphIndexes();
            shown = face.supportsCharacter(character) && !glyphs.isEmpty() && !glyphs.contains(0);
        }
        if (!shown)
            coverage.missing += text.at(i);
    }
    return coverage;
}

}  // namespace

class FontFallbackTest : public QObject {
    Q_OBJECT

private slots:
    void ipaFacesAreHidden()
    {
        const QStringList families = QFontDatabase::families();
        for (const char* ipa : {"IPAPGothic", "IPAGothic", "IPAMincho", "IPAPMincho"})
            QVERIFY2(!families.contains(QString::fromLatin1(ipa)), ipa);
        QVERIFY2(!QFontDatabase::families(QFontDatabase::Japanese).isEmpty(), "no Japanese face is installed");
    }

    void everyTextIsCovered_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QFont>("font");

        const QFont form = JapaneseFont(FormFontPixels);
        const QFont edit = JapaneseFont(EditFontPixels);
        QFont canvas = QApplication::font();  // the board's letters: 40 and 160 pixels, unsmoothed
        canvas.setStyleStrategy(QFont::NoAntialias);
        canvas.setPixelSize(40);
        QFont watermark = canvas;
        watermark.setPixelSize(160);

        QTest::newRow("caption") << texts::Caption << form;
        for (const QString& label : {texts::GreenLabel, texts::WhiteLabel, texts::Start, texts::Close, texts::Undo})
            QTest::newRow(qPrintable(label)) << label << form;
        for (const QString& field : {texts::TurnFieldAtStart, texts::GreenToMove + "64", texts::WhiteToMove + "0",
                                     texts::WhiteWins, texts::GreenWins, texts::Draw})
            QTest::newRow(qPrintable(field)) << field << edit;
        QTest::newRow("notice caption") << texts::PassCaption << form;
        QTest::newRow("notice text") << texts::PassText << form;
        QTest::newRow("splash letters") << QStringLiteral("WIXAヌポカミ") << canvas;
        QTest::newRow("watermark") << QStringLiteral("WIXA") << watermark;
    }

    void everyTextIsCovered()
    {
        QFETCH(QString, text);
        QFETCH(QFont, font);
        const Coverage coverage = CoverageOf(text, font);
        QVERIFY2(coverage.missing.isEmpty(),
                 qPrintable(QStringLiteral("no face for \"%1\" among %2").arg(coverage.missing, coverage.faces.join(", "))));
        for (const QString& face : coverage.faces)
            QVERIFY2(!face.startsWith(QStringLiteral("IPA")), qPrintable(face));
    }

    // For a person to look at: the whole window in the fallback face.
    void writesAScreenshot()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.grab().save(QStringLiteral(WIXA_PICTURE_DIR "/font_fallback.png")));
    }
};

int Run(int& argc, char** argv)
{
    Application app(argc, argv);
    FontFallbackTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace wixa::test::font_fallback

#include "test_font_fallback.moc"
