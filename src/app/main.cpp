#include "app/single_instance.h"
#include "app/startup.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Before anything touches the display: a second instance leaves without a trace.
    SingleInstance instance;
    if (!instance.acquire()) {
        return 0;
    }
    QApplication app(argc, argv);
    const std::unique_ptr<TfrMain> window = startViewer();
    return app.exec();
}
