#include "main_f.h"

TFMAnalyzer::TFMAnalyzer(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FMAnalyzer"));
    setWindowTitle(QStringLiteral("Duradir"));
    resize(770, 500);
}

TFMAnalyzer::~TFMAnalyzer() = default;
