/*
 * Creates the process's one Qt GUI application on demand, unless any exists already; argc and argv
 * stay in globals because QGuiApplication keeps a reference to argc and needs both for its whole
 * life.
 */
#include "support/gui_app.h"

#include <QGuiApplication>

#include <cstdlib>

namespace varonite::testing_support {

namespace {
int g_argc = 1;
char* g_default_argv[] = {const_cast<char*>("engine_tests"), nullptr};
char** g_argv = g_default_argv;
}  // namespace

void remember_arguments(int argc, char** argv)
{
    g_argc = argc > 0 ? 1 : 1;
    if (argc > 0) g_argv = argv;
}

void ensure_gui_application()
{
    if (QCoreApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication* app = new QGuiApplication(g_argc, g_argv);
    (void)app;
}

}  // namespace varonite::testing_support
