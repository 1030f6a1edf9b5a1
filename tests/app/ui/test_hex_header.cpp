// The hex view's column headings on screen, at the scale the test runs with (ctest runs it at
// 100 % and again with QT_SCALE_FACTOR=2): in the picture of the main window each label's ink
// lies over the ink of its column's bytes in the first row, and the window fits a 1920 x 1200
// screen at 200 %.
#include <QApplication>
#include <QImage>
#include <QTest>

#include "app/ui/CMainDialog.h"
#include "main_dialog_driver.h"
#include "res/main_resources.h"

using namespace korvane;

namespace {

// The columns (in logical pixels of the window) where `rows` of the window's picture hold ink:
// pixels that differ clearly from the ground at the left end of the band.
QVector<bool> InkColumns(const QImage& shot, qreal ratio, int top, int bottom, int left,
                         int right) {
    QVector<bool> ink(right - left, false);
    const QRgb ground = shot.pixel(int(left * ratio), int(top * ratio));
    for (int y = int(top * ratio); y < int(bottom * ratio); ++y)
        for (int x = int(left * ratio); x < int(right * ratio); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (std::abs(qGray(p) - qGray(ground)) > 24) ink[int(x / ratio) - left] = true;
        }
    return ink;
}

}  // namespace

class TestHexHeader : public QObject {
    Q_OBJECT
private slots:
    void labelsSitOverTheirColumns() {
        const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble();
        CMainDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.devicePixelRatioF(), scale);
        const QByteArray bytes(64, char(0x88));  // "88" in every cell: ink over both digits
        dlg.HexView().SetData(reinterpret_cast<const uint8_t*>(bytes.constData()), 64);
        dlg.HexView().Redraw();
        QApplication::processEvents();

        const QImage shot = dlg.grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        QCOMPARE(ratio, scale);
        CHexHeader* header = dlg.HexHeader();
        const QPoint header_at = header->mapTo(&dlg, QPoint(0, 0));
        const QPoint rows_at = dlg.HexView().viewport()->mapTo(&dlg, QPoint(0, 0));
        const HexModel& m = dlg.HexView().Model();
        const int left = rows_at.x(), right = rows_at.x() + m.AsciiX() + 16 * m.CharWidth();
        const QVector<bool> heading =
            InkColumns(shot, ratio, header_at.y(), header_at.y() + header->height(), left, right);
        const QVector<bool> row =
            InkColumns(shot, ratio, rows_at.y(), rows_at.y() + m.LineHeight(), left, right);

        // The cells come from the view's own layout, the one its rows are drawn with.
        const int cw = m.CharWidth();
        auto first_ink = [](const QVector<bool>& ink, int from, int to) {
            for (int x = from; x < to; ++x)
                if (ink[x]) return x;
            return -1;
        };
        auto last_ink = [](const QVector<bool>& ink, int from, int to) {
            for (int x = to - 1; x >= from; --x)
                if (ink[x]) return x;
            return -1;
        };
        // "offset" and "Ascii" begin in the first cell of their column.
        for (const int column : {0, m.AsciiX()}) {
            const int at = first_ink(heading, column, column + 2 * cw);
            QVERIFY2(at >= column && at < column + cw, qPrintable(QString::number(column)));
        }
        // Each column number over its byte's two digits, centred on them, and nothing over the
        // blank after them.
        int labels = 0;
        for (int i = 0; i < 16; ++i, ++labels) {
            const int from = m.HexX() + 3 * i * cw, to = from + 2 * cw;
            const int first = first_ink(heading, from, to), last = last_ink(heading, from, to);
            QVERIFY2(first >= 0, qPrintable(QString::number(i)));
            QVERIFY2(first_ink(heading, to, to + cw) < 0, qPrintable(QString::number(i)));
            const qreal centre = (first + last) / 2.0;
            const qreal digits = (first_ink(row, from, to) + last_ink(row, from, to)) / 2.0;
            QVERIFY2(std::abs(centre - digits) <= 1.5,
                     qPrintable(QStringLiteral("%1: %2 vs %3").arg(i).arg(centre).arg(digits)));
        }
        QCOMPARE(labels, 16);
    }

    // At 200 % the whole window, with room for a title bar and borders (which the offscreen
    // platform does not draw), fits a 1920 x 1200 screen. Dialog units follow the font, so the
    // window's size in logical pixels is the same at every scale.
    void windowFitsTheScreenAt200Percent() {
        CMainDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QSize device = dlg.frameGeometry().size() * 2;
        const int frame = 2 * 32;  // a title bar of 30 logical pixels and thin borders
        QVERIFY2(device.width() + frame <= 1920 && device.height() + frame <= 1200,
                 qPrintable(QStringLiteral("%1 x %2").arg(device.width()).arg(device.height())));
    }
};

QTEST_MAIN(TestHexHeader)
#include "test_hex_header.moc"
