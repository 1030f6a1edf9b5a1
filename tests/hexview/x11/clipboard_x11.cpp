// The hex view's clipboard against a real X server, as other programs see
// it: a copy from the view read back with xclip in both forms, and pastes of
// what xclip offers. Run by run_under_xvfb.sh; exits 77 (skipped) when the
// platform is not X11 or xclip is missing.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <vector>

#include "hexview/hex_texts.h"
#include "hexview/ui/CHexView.h"

using namespace korvane;

namespace {

const QString kBinaryTarget = QString::fromLatin1(kHexBinaryMime);

// Runs xclip without blocking the event loop: this process owns the
// clipboard and must answer xclip's request while it waits.
QByteArray xclip_out(const QStringList& extra) {
    QProcess p;
    p.start(QStringLiteral("xclip"), QStringList{"-o", "-selection", "clipboard"} + extra);
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (p.state() != QProcess::NotRunning) loop.exec();
    return p.readAllStandardOutput();
}

// Starts xclip as the clipboard's owner, offering `bytes` under `target`;
// waits until the clipboard shows its offer.
void xclip_in(QProcess& owner, const QByteArray& bytes, const QString& target) {
    QGuiApplication::clipboard()->clear();
    QStringList args{"-i", "-quiet", "-selection", "clipboard"};
    if (!target.isEmpty()) args << "-t" << target;
    owner.start(QStringLiteral("xclip"), args);
    owner.waitForStarted();
    owner.write(bytes);
    owner.closeWriteChannel();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        if (!QGuiApplication::clipboard()->ownsClipboard() && mime &&
            (target.isEmpty() ? mime->hasText() : mime->hasFormat(target)))
            return;
    }
}

void stop(QProcess& p) {
    p.kill();
    p.waitForFinished(2000);
}

std::vector<uint8_t> bytes_of(const CHexView& view) {
    return view.Bytes(0, view.GetLength());
}

}  // namespace

class TestHexClipboardX11 : public QObject {
    Q_OBJECT
    std::unique_ptr<CHexView> m_view;

    CHexView& view_with(const QByteArray& bytes) {
        m_view = std::make_unique<CHexView>();
        m_view->resize(700, 300);
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get())) qWarning("view not exposed");
        m_view->SetData(reinterpret_cast<const uint8_t*>(bytes.constData()),
                        static_cast<int32_t>(bytes.size()));
        m_view->RenderImage();
        m_view->setFocus();
        return *m_view;
    }

private slots:
    void cleanup() { m_view.reset(); }

    void copyReachesOtherProgramsInBothForms() {
        CHexView& view = view_with(QByteArray("A\0B\xFF", 4));
        view.SelectAll();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        // Hex column: three characters a byte, no terminating zero.
        QCOMPARE(xclip_out({}), QByteArray("41 00 42 FF "));
        QCOMPARE(xclip_out({"-t", kBinaryTarget}), QByteArray("A\0B\xFF", 4));
        const QByteArray targets = xclip_out({"-t", "TARGETS"});
        QVERIFY2(targets.contains(kHexBinaryMime), targets.constData());

        view.Model().SetCaretMode(kCaretChar);
        view.ResetSelection(0, 3);
        view.Copy();
        QCOMPARE(xclip_out({}), QByteArray("A.B"));
    }

    void pasteTakesTextAsItsBytesAndPrefersExactBytes() {
        CHexView& view = view_with(QByteArray("\x01\x02", 2));
        QProcess owner;
        xclip_in(owner, QByteArray("h\xC3\xA9"), QString());
        QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
        stop(owner);
        QCOMPARE(bytes_of(view), (std::vector<uint8_t>{'h', 0xC3, 0xA9, 1, 2}));  // no 00 added

        xclip_in(owner, QByteArray("\x00\xEE", 2), kBinaryTarget);
        QTest::keyClick(&view, Qt::Key_End);
        QTest::keyClick(&view, Qt::Key_Right);  // low digit of the last byte: paste after it
        view.Paste();
        stop(owner);
        QCOMPARE(bytes_of(view), (std::vector<uint8_t>{'h', 0xC3, 0xA9, 1, 2, 0, 0xEE}));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::puts("SKIP: not running on an X server");
        return 77;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
        std::puts("SKIP: xclip is not installed");
        return 77;
    }
    TestHexClipboardX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "clipboard_x11.moc"
