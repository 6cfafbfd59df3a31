#pragma once
// The splash window shown while the program starts: borderless, black,
// 440 x 316, centred, in the plain look whatever style the program uses.

#include <QWidget>

class QLabel;

class TTSplashScreenForm : public QWidget {
    Q_OBJECT
public:
    explicit TTSplashScreenForm(QWidget* parent = nullptr);

    QLabel* lbInfo = nullptr;

    // Shows the window centred on the screen and paints it at once.
    void ShowNow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool painted_ = false;
};
