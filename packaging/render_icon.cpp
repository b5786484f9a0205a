// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the icon's SVG to the PNG sizes a desktop asks for, at build time:
//
//   wixa-render-icon SOURCE.svg OUTPUT_DIR SIZE...   (writes OUTPUT_DIR/SIZE.png)
//
// It uses Qt's own SVG renderer, so building wixa needs nothing but Qt and a
// compiler.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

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
        bool ok = false;
        const int size = argument.toInt(&ok);
        if (!ok || size < 1 || size > 4096) {
            std::fprintf(stderr, "wixa-render-icon: bad size %s\n", qPrintable(argument));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        const QString path = output.filePath(QString::number(size) + ".png");
        if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
            std::fprintf(stderr, "wixa-render-icon: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
