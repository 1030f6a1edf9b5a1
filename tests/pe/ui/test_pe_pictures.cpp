// Icons and bitmaps from the resource tree decode as pictures, and the resource view's rows
// show them.
#include <QImage>
#include <QTest>

#include "pe/pe_image.h"
#include "pe/pe_resource_pictures.h"
#include "pe/pe_resources.h"
#include "pe/ui/PeRowsModel.h"
#include "tests/pe/pe_builder.h"

namespace {

using korvane::test::Bytes;
using korvane::test::put16;
using korvane::test::put32;

constexpr std::uint32_t kTableRva = 0x8000;

// An image whose resource tree holds one resource of `type` (id 1, language 0) with `data`.
Bytes WithResource(std::uint32_t type, const Bytes& data) {
    Bytes t(0x58);
    put16(t, 14, 1);
    put32(t, 16, type);
    put32(t, 20, 0x80000000u | 0x18);
    put16(t, 0x18 + 14, 1);
    put32(t, 0x18 + 16, 1);
    put32(t, 0x18 + 20, 0x80000000u | 0x30);
    put16(t, 0x30 + 14, 1);
    put32(t, 0x30 + 20, 0x48);
    put32(t, 0x48, kTableRva + 0x58);
    put32(t, 0x4C, static_cast<std::uint32_t>(data.size()));
    t.insert(t.end(), data.begin(), data.end());
    korvane::test::PeBuilder pe = korvane::test::typical_exe();
    const auto n = static_cast<std::uint32_t>(t.size());
    pe.sections.push_back({".rsrc", t, 0x40000040, 0, n, kTableRva});
    pe.size_of_image = kTableRva + 0x1000;
    pe.directories.push_back({2, kTableRva, 0x58});
    return pe.Build();
}

// A BITMAPINFOHEADER of width x height (height doubled for an icon's colour and mask rows),
// 32 bits a pixel, then the pixels (bottom row first) all `argb`, then the icon's mask.
Bytes Dib(int width, int height, bool icon, std::uint32_t argb) {
    Bytes d(40);
    put32(d, 0, 40);
    put32(d, 4, static_cast<std::uint32_t>(width));
    put32(d, 8, static_cast<std::uint32_t>(icon ? 2 * height : height));
    put16(d, 12, 1);
    put16(d, 14, 32);
    for (int i = 0; i < width * height; ++i) put32(d, d.size(), argb);
    if (icon) d.resize(d.size() + static_cast<std::size_t>(height) * 4, 0);  // mask rows
    return d;
}

QImage Decode(const Bytes& file) {
    korvane::PeImage image;
    image.Attach(file);
    const auto resources = korvane::read_pe_resources(image);
    if (!resources || resources->entries.size() != 1) return {};
    const auto picture = korvane::resource_picture(image, resources->entries[0]);
    QImage out;
    if (picture)
        out.loadFromData(picture->bytes.data(), static_cast<int>(picture->bytes.size()),
                         picture->format);
    return out;
}

}  // namespace

class TestPePictures : public QObject {
    Q_OBJECT
private slots:
    void bitmapsAndIconsDecode() {
        const QImage bitmap = Decode(WithResource(2, Dib(3, 2, false, 0xFF00FF00)));
        QCOMPARE(bitmap.size(), QSize(3, 2));
        QCOMPARE(QColor(bitmap.pixel(1, 1)), QColor(0, 255, 0));
        const QImage icon = Decode(WithResource(3, Dib(16, 16, true, 0xFFFF0000)));
        QCOMPARE(icon.size(), QSize(16, 16));
        QCOMPARE(QColor(icon.pixel(4, 4)).red(), 255);
        // Other types and a header claiming more than the data holds give no picture.
        QVERIFY(Decode(WithResource(10, Dib(3, 2, false, 0))).isNull());
        Bytes cut = Dib(3, 2, false, 0);
        put32(cut, 0, 4000);
        QVERIFY(Decode(WithResource(2, cut)).isNull());
    }

    void rowsShowTheirPictures() {
        PeRowsModel model;
        model.SetRows({{"RT_BITMAP / 1 / 0", "0x1 + 0x2"}, {"problem", "x"}});
        QImage big(100, 50, QImage::Format_ARGB32);
        big.fill(Qt::blue);
        model.SetPictures({big});
        const QImage shown = model.data(model.index(0, 1), Qt::DecorationRole).value<QImage>();
        QCOMPARE(shown.size(), QSize(32, 16));  // scaled to fit the row
        QVERIFY(!model.data(model.index(1, 1), Qt::DecorationRole).isValid());
        QVERIFY(!model.data(model.index(0, 0), Qt::DecorationRole).isValid());
        model.SetRows({{"a", "b"}});  // a new view drops the pictures
        QVERIFY(!model.data(model.index(0, 1), Qt::DecorationRole).isValid());
    }
};

QTEST_MAIN(TestPePictures)
#include "test_pe_pictures.moc"
