#include "shell/startup.h"

int main(int argc, char** argv)
{
    return RunDuradir(argc, argv);
}
