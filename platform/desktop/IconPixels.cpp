// Build tool: turns one rendered icon picture into its bare pixels (RGBA, 8 bits a channel, rows
// top to bottom, no header), which the program embeds and shows without an image decoder. Leaves
// out every other pixel layout.
// Usage: orvanta-icon-pixels PICTURE OUTPUT

#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PICTURE OUTPUT\n", argv[0]);
        return 2;
    }
    const QImage picture =
        QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGBA8888);
    if (picture.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    QFile output(QString::fromLocal8Bit(argv[2]));
    const auto size = static_cast<qint64>(picture.sizeInBytes());
    if (!output.open(QIODevice::WriteOnly) ||
        output.write(reinterpret_cast<const char*>(picture.constBits()), size) != size ||
        !output.flush()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
