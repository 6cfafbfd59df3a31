// The user-interface layer: the application object's error path, the real
// dialogs and drivers' panels it installs, and the level lights.

#include "acquisition/rtaudiodriver.h"
#include "dialogrecorder.h"
#include "testmain.h"
#include "ui/driverpanels.h"
#include "ui/levellight.h"
#include "ui/screenplace.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Counts the paint events a widget receives.
struct TPaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(o, e);
    }
};

QRgb centrePixel(QWidget& w)
{
    const QImage image = w.grab().toImage();
    return image.pixel(image.width() / 2, 2) & 0xFFFFFF;
}

// RtAudio's API numbers (RtAudio::Api); nothing is opened.
constexpr int AlsaApi = 1;
constexpr int JackApi = 4;

// Runs answer on the next modal dialog of type T that opens; false when none
// opened.
template <typename T, typename Fn> void AnswerModal(bool& seen, Fn answer)
{
    QTimer::singleShot(0, [&seen, answer] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            seen = true;
            answer(dialog);
        }
    });
}

} // namespace

class TestUi : public QObject {
    Q_OBJECT
private slots:
    // A stored window place among today's screens: one a left screen of
    // 1920 x 1040 and a right one of 1280 x 1024 beside it.
    void placeOnScreens_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QPoint>("placed");
        QTest::newRow("on the left screen") << QRect(100, 50, 770, 500) << QPoint(100, 50);
        QTest::newRow("on the right screen") << QRect(2000, 100, 600, 300) << QPoint(2000, 100);
        QTest::newRow("across both") << QRect(1600, 100, 600, 300) << QPoint(1600, 100);
        QTest::newRow("a grip's worth on screen") << QRect(-738, 10, 770, 500) << QPoint(-738, 10);
        QTest::newRow("less than a grip") << QRect(-745, 10, 770, 500) << QPoint(0, 10);
        QTest::newRow("a third screen gone, right of them") << QRect(3500, 200, 600, 300) << QPoint(2600, 200);
        QTest::newRow("below the right screen") << QRect(2100, 3000, 600, 300) << QPoint(2100, 724);
        QTest::newRow("above the left one, far") << QRect(-5000, -5000, 770, 500) << QPoint(0, 0);
        QTest::newRow("larger than its screen") << QRect(1950, 5000, 1400, 1200) << QPoint(1920, 0);
        QTest::newRow("small window, whole on") << QRect(5, 5, 20, 20) << QPoint(5, 5);
        QTest::newRow("small window, half off") << QRect(-10, -10, 20, 20) << QPoint(0, 0);
    }
    void placeOnScreens()
    {
        QFETCH(QRect, stored);
        QFETCH(QPoint, placed);
        const QList<QRect> screens{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024)};
        const QRect result = PlaceOnScreens(stored, screens);
        QCOMPARE(result.topLeft(), placed);
        QCOMPARE(result.size(), stored.size());
        // Without a screen nothing moves.
        QCOMPARE(PlaceOnScreens(stored, {}), stored);
    }

    // An error raised in an event handler and not caught there ends that
    // handler, is shown once in the default error box, and the program goes on.
    void uncaughtErrorInClickHandler()
    {
        DialogRecorder rec;
        QPushButton button("throw");
        int after = 0;
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            ++clicks;
            if (clicks == 1)
                throw std::runtime_error("Audio device failed!");
            ++after;
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(rec.notices.size(), 1);
        QCOMPARE(rec.notices[0].text, QStringLiteral("Audio device failed!"));
        QCOMPARE(rec.notices[0].type, TMsgDlgType::Error);
        QCOMPARE(rec.notices[0].buttons, TMsgDlgButtons(mbOK));
        QCOMPARE(after, 0);
        // The program goes on: the next click runs the handler to its end.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        QCOMPARE(after, 1);
        QCOMPARE(rec.notices.size(), 1);
    }

    void uncaughtErrorInTimerHandler()
    {
        DialogRecorder rec;
        bool fired = false;
        QTimer::singleShot(0, [&] {
            fired = true;
            throw std::out_of_range("index out of range");
        });
        QTRY_VERIFY(fired);
        QCOMPARE(rec.texts(), QStringList{"index out of range"});
        // The event loop still runs.
        bool second = false;
        QTimer::singleShot(0, [&] { second = true; });
        QTRY_VERIFY(second);
        QCOMPARE(rec.notices.size(), 1);
    }

    // The application object makes the real dialogs the ones a message
    // shows: a modal box with the program's title and the buttons asked for.
    void realMessageBox()
    {
        QVERIFY(RealDialogHandler());
        QCOMPARE(CurrentDialogHandler(), nullptr);
        QApplication::setApplicationDisplayName(QStringLiteral("Duradir"));
        bool seen = false;
        QString text, title;
        QMessageBox::StandardButtons buttons;
        AnswerModal<QMessageBox>(seen, [&](QMessageBox* box) {
            text = box->text();
            title = box->windowTitle();
            buttons = box->standardButtons();
            box->button(QMessageBox::Cancel)->click();
        });
        QCOMPARE(MessageDlg(QStringLiteral("Overwrite?"), TMsgDlgType::Warning, mbOK | mbCancel), mbCancel);
        QVERIFY(seen);
        QCOMPARE(text, QStringLiteral("Overwrite?"));
        QCOMPARE(title, QStringLiteral("Duradir"));
        QCOMPARE(buttons, QMessageBox::Ok | QMessageBox::Cancel);
    }

    // A device's buffer-size panel, through the driver: what it shows, what
    // OK keeps (in the settings file too) and what Cancel leaves.
    void bufferSizePanel()
    {
        QVERIFY(DriverPanels());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("drivers.ini"));
        TRtAudioDriver driver(AlsaApi, "Test Device", QStringLiteral("ALSA: Test Device"), path);
        bool seen = false;
        int shown = 0, lowest = 0, highest = 0;
        bool enabled = false;
        AnswerModal<TBufferSizeDialog>(seen, [&](TBufferSizeDialog* panel) {
            shown = panel->edBufferSize->value();
            // The arrows step within the valid range (a typed size is
            // checked on OK).
            panel->edBufferSize->setValue(DriverBufferMinimum);
            panel->edBufferSize->stepDown();
            lowest = panel->edBufferSize->value();
            panel->edBufferSize->setValue(DriverBufferMaximum);
            panel->edBufferSize->stepUp();
            highest = panel->edBufferSize->value();
            enabled = panel->edBufferSize->isEnabled();
            panel->edBufferSize->setValue(2048);
            panel->accept();
        });
        driver.ControlPanel(nullptr);
        QVERIFY(seen);
        QCOMPARE(shown, DriverBufferDefault);
        QCOMPARE(lowest, 256);
        QCOMPARE(highest, 8192);
        QVERIFY(enabled);
        QCOMPARE(driver.RequestedBufferSize(), 2048);
        TRtAudioDriver again(AlsaApi, "Test Device", QStringLiteral("ALSA: Test Device"), path);
        QCOMPARE(again.RequestedBufferSize(), 2048);

        seen = false;
        AnswerModal<TBufferSizeDialog>(seen, [](TBufferSizeDialog* panel) {
            panel->edBufferSize->setValue(512);
            panel->reject();
        });
        driver.ControlPanel(nullptr);
        QVERIFY(seen);
        QCOMPARE(driver.RequestedBufferSize(), 2048);
    }

    // Under JACK the server sets the size: the panel shows it, and OK
    // changes nothing.
    void bufferSizePanelUnderJack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("drivers.ini"));
        TRtAudioDriver driver(JackApi, "system", QStringLiteral("JACK: system"), path);
        bool seen = false;
        bool enabled = true;
        QString note;
        AnswerModal<TBufferSizeDialog>(seen, [&](TBufferSizeDialog* panel) {
            enabled = panel->edBufferSize->isEnabled();
            for (QLabel* label : panel->findChildren<QLabel*>())
                if (label->text().contains(QStringLiteral("JACK")))
                    note = label->text();
            panel->edBufferSize->setValue(4096);
            panel->accept();
        });
        driver.ControlPanel(nullptr);
        QVERIFY(seen);
        QVERIFY(!enabled);
        QCOMPARE(note, QStringLiteral("The JACK server sets the buffer size."));
        QCOMPARE(driver.RequestedBufferSize(), DriverBufferDefault);
        QVERIFY(QSettings(path, QSettings::IniFormat).allKeys().isEmpty());
    }

    void showLevelPaintsIndicator()
    {
        // The application's own palette and style sheet do not reach the
        // indicator; its caption stays.
        const QPalette oldPalette = QApplication::palette();
        QPalette blue = oldPalette;
        blue.setColor(QPalette::Window, Qt::blue);
        blue.setColor(QPalette::Button, Qt::blue);
        QApplication::setPalette(blue);
        qApp->setStyleSheet(QStringLiteral("QLabel, QFrame { background-color: blue; }"));

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* label = new QLabel(QStringLiteral("1"));
        auto* frame = new QFrame;
        frame->setFrameShape(QFrame::Panel);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        layout->addWidget(frame);
        window.resize(60, 80);
        window.show();

        for (auto [value, rgb] :
             {std::pair{-0.9, 0xFFFF00u}, std::pair{0.9701, 0xFF0000u}, std::pair{0.00009, 0xC0C0C0u},
              std::pair{0.03, 0x008000u}, std::pair{0.5, 0x00FF00u}}) {
            ShowLevel(label, value);
            ShowLevel(frame, value);
            QCOMPARE(uint(centrePixel(*label)), rgb);
            QCOMPARE(uint(centrePixel(*frame)), rgb);
            QCOMPARE(label->text(), QStringLiteral("1"));
        }
        ShowLevel(nullptr, 0.5);

        qApp->setStyleSheet(QString());
        QApplication::setPalette(oldPalette);
    }

    // The lights are set every capture: a level that keeps the colour asks
    // for no repaint, a new colour for one.
    void showLevelRepaintsOnlyANewColour()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* label = new QLabel(QStringLiteral("1"));
        layout->addWidget(label);
        window.resize(60, 40);
        ShowLevel(label, 0.5);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
        TPaintCounter counter;
        label->installEventFilter(&counter);
        // (level, repainted): lime twice more, then green, yellow, yellow.
        for (auto [value, repainted] : {std::pair{0.5, false}, std::pair{0.3, false}, std::pair{0.03, true},
                                        std::pair{0.9, true}, std::pair{0.85, false}}) {
            counter.paints = 0;
            ShowLevel(label, value);
            if (repainted) {
                QTRY_VERIFY2(counter.paints > 0, qPrintable(QString::number(value)));
            } else {
                QTest::qWait(50);
                QVERIFY2(counter.paints == 0, qPrintable(QString::number(value)));
            }
        }
    }
};

DURADIR_TEST_MAIN(TestUi)
#include "tst_ui.moc"
