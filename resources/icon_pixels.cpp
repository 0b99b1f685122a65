// Build tool: writes a PNG's pixels as raw premultiplied ARGB32, so the program
// can show its icon without decoding an image at every start.
//
// usage: icon_pixels IN.png OUT.argb

#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        static_cast<void>(std::fputs("usage: icon_pixels IN.png OUT.argb\n", stderr));
        return 2;
    }
    const QImage image = QImage(QString::fromLocal8Bit(argv[1]))
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (image.isNull() || !out.open(QIODevice::WriteOnly)) {
        static_cast<void>(
            std::fprintf(stderr, "icon_pixels: cannot turn %s into %s\n", argv[1], argv[2]));
        return 1;
    }
    const auto size = static_cast<qint64>(image.sizeInBytes());
    return out.write(reinterpret_cast<const char*>(image.constBits()), size) == size ? 0 : 1;
}
