#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::puts("Varonite: the main window is not built yet; nothing to show.");
    return 0;
}
