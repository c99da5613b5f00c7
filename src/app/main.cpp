#include "ide_start.h"

#include "ui/shell/quorbix_application.h"

// The application object, then the start-up and the message loop.
int main(int argc, char **argv)
{
    t_quorbix_application app(argc, argv);
    return run_ide();
}
