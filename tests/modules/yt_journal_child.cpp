// A yt logger that is killed while it logs: the journal test's child.
// Usage: yt_journal_child JOURNAL TICKS. Logs CH1 and CH2 at a 3 s clock into
// the journal, makes TICKS ticks at once, printing the number of each when it
// is done, then prints "waiting" and waits for the next tick that never
// comes, the way a logger spends most of its time, until it is killed.

#include "modules/yt_f.h"
#include "ui/application.h"

#include <QSlider>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const int ticks = std::atoi(argv[2]);
    TProgramState state;
    state.ChannelReadout[0].siRMS = 35.4f;
    state.ChannelReadout[1].siRMS = 17.8f;
    Tyt yt(state);
    yt.SetJournalPath(QString::fromLocal8Bit(argv[1]));
    yt.trZeitBasis->setValue(3);
    yt.sbytCh2Active->click();
    yt.sbYTStart->click();
    for (int i = 0; i < ticks; ++i) {
        yt.tiZeitbasisTimer();
        std::printf("%d\n", state.YtElapsedSeconds / 3);
        std::fflush(stdout);
    }
    std::printf("waiting\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
