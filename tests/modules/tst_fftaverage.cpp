// The FFT window's averaging and peak hold: power averages over the last 4
// or 16 spectra or an exponential one, the largest values held, and a fresh
// start on a new mode or a new length.

#include "coretestmain.h"
#include "modules/fftaverage.h"

#include <QTest>

#include <cmath>

class TestFFTAverage : public QObject {
    Q_OBJECT
private slots:
    // Spectra of one element with the values 1, 2, 3, ... : what each mode
    // draws after each.
    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<double>>("drawn");
        auto rms = [](std::initializer_list<double> v) {
            double p = 0;
            for (double x : v)
                p += x * x;
            return std::sqrt(p / double(v.size()));
        };
        QTest::newRow("off") << int(TSpectrumAveraging::Off) << QList<double>{1, 2, 3, 4, 5, 6};
        QTest::newRow("4") << int(TSpectrumAveraging::Four)
                           << QList<double>{1, rms({1, 2}), rms({1, 2, 3}), rms({1, 2, 3, 4}), rms({2, 3, 4, 5}),
                                            rms({3, 4, 5, 6})};
        const double w = TSpectrumAverager::ExponentialWeight;
        double p = 1;
        QList<double> exponential{1};
        for (int x = 2; x <= 6; ++x) {
            p += w * (double(x * x) - p);
            exponential << std::sqrt(p);
        }
        QTest::newRow("exponential") << int(TSpectrumAveraging::Exponential) << exponential;
    }
    void modes()
    {
        QFETCH(int, mode);
        QFETCH(QList<double>, drawn);
        TSpectrumAverager a;
        a.SetMode(TSpectrumAveraging(mode));
        for (int i = 0; i < drawn.size(); ++i) {
            const TFloatArray& out = a.Add(TFloatArray{float(i + 1)});
            QCOMPARE(out.size(), std::size_t(1));
            QVERIFY2(std::fabs(double(out[0]) - drawn[i]) < 1e-5, qPrintable(QString::number(i)));
        }
    }

    // Sixteen keeps sixteen; a new length or mode starts afresh.
    void depthAndFreshStart()
    {
        TSpectrumAverager a;
        a.SetMode(TSpectrumAveraging::Sixteen);
        for (int i = 0; i < 20; ++i)
            a.Add(TFloatArray{float(i % 2 ? 3 : 1), 2});
        QCOMPARE(a.Count(), 16);
        QVERIFY(std::fabs(a.Add(TFloatArray{1, 2})[0] - std::sqrt(5.0f)) < 1e-5f); // 8 ones and 8 threes
        const TFloatArray& fresh = a.Add(TFloatArray{7, 7, 7});
        QCOMPARE(a.Count(), 1);
        QCOMPARE(fresh[2], 7.0f);
        a.SetMode(TSpectrumAveraging::Four);
        QCOMPARE(a.Count(), 0);
        QCOMPARE(a.Add(TFloatArray{5, 5, 5})[0], 5.0f);
    }

    // Peak hold draws the largest value each element reached since it was
    // pressed; released and pressed again, it starts from the next one.
    void peakHold()
    {
        TSpectrumAverager a;
        a.SetPeakHold(true);
        a.Add(TFloatArray{1, 5});
        a.Add(TFloatArray{4, 2});
        const TFloatArray& held = a.Add(TFloatArray{2, 1});
        QCOMPARE(held, (TFloatArray{4, 5}));
        a.SetPeakHold(false);
        QCOMPARE(a.Add(TFloatArray{2, 1}), (TFloatArray{2, 1}));
        a.SetPeakHold(true);
        QCOMPARE(a.Add(TFloatArray{0, 3}), (TFloatArray{0, 3}));
        // A NaN (a failed transform) does not stick in the exponential mean.
        a.SetPeakHold(false);
        a.SetMode(TSpectrumAveraging::Exponential);
        a.Add(TFloatArray{1});
        QVERIFY(std::isnan(a.Add(TFloatArray{NAN})[0]));
        QCOMPARE(a.Add(TFloatArray{2})[0], 2.0f);
    }
};

DURADIR_CORE_TEST_MAIN(TestFFTAverage)
#include "tst_fftaverage.moc"
