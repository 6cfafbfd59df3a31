/*
 * Returns RunCommandLine's result for a command-line command, else RunDuradir's, as the exit code.
 */
#include "shell/commandline.h"
#include "shell/startup.h"

int main(int argc, char** argv)
{
    // "duradir measure|sweep|generate ...": no window.
    if (IsCommandLineCommand(argc, argv))
        return RunCommandLine(argc, argv);
    return RunDuradir(argc, argv);
}
