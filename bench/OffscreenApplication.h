#pragma once
// The application a benchmark runs in: offscreen unless the platform is
// named, so that a run needs no display and no window manager moves its
// figures.

#include <QApplication>
#include <QByteArray>

namespace bench {

class OffscreenApplication : public QApplication
{
public:
    OffscreenApplication(int &argc, char **argv) : QApplication(preferOffscreen(argc), argv) {}

private:
    // The platform must be chosen before the application exists; gives
    // argc back for the application.
    static int &preferOffscreen(int &argc)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }
};

} // namespace bench
