#pragma once
// The main window: the scope.

#include <QMainWindow>

class TFMAnalyzer : public QMainWindow {
    Q_OBJECT
public:
    explicit TFMAnalyzer(QWidget* parent = nullptr);
    ~TFMAnalyzer() override;
};
