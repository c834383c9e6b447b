#include "HeapTuning.h"
#include "KbTool.h"

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    HeapTuning::CoalesceFreedBlocks();
    // A file-size limit then fails the write with EFBIG, which is reported, instead of killing the tool unheard.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return KbTool::run(args, std::cout, std::cerr, std::cin);
}
