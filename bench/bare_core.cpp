// The reference for om7tool's text commands: a process that starts Qt Core
// and nothing else.
#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return 0;
}
