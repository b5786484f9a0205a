#include "window/window_icon.h"

#include <QDir>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace wixa {

namespace {

const QString IconFolder = QStringLiteral(":/icons");

// The PNG of one drawn size. The format is fixed: Qt then neither loads nor
// probes every image plugin first, which start-up would pay for.
QPixmap ReadSize(int side)
{
    QImageReader reader(QStringLiteral("%1/%2.png").arg(IconFolder).arg(side), "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

class IconSetEngine : public QIconEngine {
public:
    IconSetEngine()
    {
        for (const QString& name : QDir(IconFolder).entryList(QDir::Files))
            sides_.push_back(name.section(QLatin1Char('.'), 0, 0).toInt());
        std::sort(sides_.begin(), sides_.end());
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int side : sides_)
            sizes.push_back(QSize(side, side));
        return sizes;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return size.boundedTo(QSize(Largest(), Largest()));
    }

    // The drawn size that fits the request best: the smallest at least as
    // large, scaled down smoothly where no size matches. Past the largest
    // drawn size that one comes as it is: blown up it would be blurred, and
    // a scaled screen asks for twice the sizes or more.
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        if (sides_.empty() || size.isEmpty())
            return QPixmap();
        const QSize bounded = actualSize(size, QIcon::Normal, QIcon::Off);
        const int wanted = std::max(bounded.width(), bounded.height());
        QPixmap drawn = ReadSize(*std::lower_bound(sides_.begin(), sides_.end(), wanted));
        if (drawn.size() == bounded)
            return drawn;
        return drawn.scaled(bounded, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QIconEngine* clone() const override { return new IconSetEngine(*this); }
    QString key() const override { return QStringLiteral("wixa-icon-set"); }

private:
    int Largest() const { return sides_.empty() ? 0 : sides_.back(); }

    QList<int> sides_;
};

}  // namespace

QIcon WindowIcon()
{
    return QIcon(new IconSetEngine);
}

}  // namespace wixa
