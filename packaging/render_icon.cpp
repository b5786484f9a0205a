// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the icon's SVG to the PNG sizes a desktop asks for, at build time:
//
//   wixa-render-icon SOURCE.svg OUTPUT_DIR SIZE...   (writes OUTPUT_DIR/SIZE.png)
//
// A size written SIZE/16 is drawn in the 16 colours of the classic Windows
// palette, with every pixel either opaque or clear, as a 16-colour icon
// holds it (OUTPUT_DIR/SIZE-16colours.png).
//
// It uses Qt's own SVG renderer, so building wixa needs nothing but Qt and a
// compiler.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr std::array<QRgb, 16> ClassicPalette{
    0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080, 0xff008080, 0xffc0c0c0,
    0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00, 0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff,
};

QRgb NearestClassic(QRgb colour)
{
    const auto distance = [colour](QRgb entry) {
        const int red = qRed(colour) - qRed(entry), green = qGreen(colour) - qGreen(entry),
                  blue = qBlue(colour) - qBlue(entry);
        return red * red + green * green + blue * blue;
    };
    return *std::min_element(ClassicPalette.begin(), ClassicPalette.end(),
                             [&](QRgb a, QRgb b) { return distance(a) < distance(b); });
}

void ToClassicColours(QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qAlpha(line[x]) < 128 ? 0 : NearestClassic(line[x]);
    }
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: wixa-render-icon SOURCE.svg OUTPUT_DIR SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(arguments.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "wixa-render-icon: cannot read %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    const QDir output(arguments.at(2));
    if (!output.mkpath(".")) {
        std::fprintf(stderr, "wixa-render-icon: cannot make %s\n", qPrintable(output.path()));
        return 1;
    }
    for (const QString &argument : arguments.mid(3)) {
        const bool classic = argument.endsWith(QLatin1String("/16"));
        bool ok = false;
        const int size = argument.section(QLatin1Char('/'), 0, 0).toInt(&ok);
        if (!ok || size < 1 || size > 4096 || (argument.contains(QLatin1Char('/')) && !classic)) {
            std::fprintf(stderr, "wixa-render-icon: bad size %s\n", qPrintable(argument));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        image = image.convertToFormat(QImage::Format_ARGB32);
        if (classic)
            ToClassicColours(image);
        const QString path = output.filePath(QString::number(size) + (classic ? "-16colours.png" : ".png"));
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "wixa-render-icon: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
