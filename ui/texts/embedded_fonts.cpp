#include "texts/embedded_fonts.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QString>

namespace wixa {

void RegisterEmbeddedFonts()
{
    // The build that embeds a face decides it; every build asks.
    QDirIterator faces(QStringLiteral(":/wixa-fonts"), QDir::Files);
    while (faces.hasNext())
        QFontDatabase::addApplicationFont(faces.next());
}

}  // namespace wixa
