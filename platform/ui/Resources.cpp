#include "platform/ui/Resources.h"

#include <QFile>

#include "res/icon_table.h"

namespace {

// The resources live in a static library: nothing else references them, so register them here.
void EnsureResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(korvane);
        return true;
    }();
    (void)registered;
}

}  // namespace

QIcon LoadIconResource(int id) {
    EnsureResources();
    const char* path = korvane::icon_resource_path(id);
    if (!path || !QFile::exists(QString::fromLatin1(path))) return QIcon();
    return QIcon(QString::fromLatin1(path));
}
