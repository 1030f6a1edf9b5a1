#include "res/ui/Resources.h"

#include <QFile>

#include "res/icon_table.h"

// The resources live in a static library: nothing else references them, so register them here
// (at global scope, where the resource's initialiser is declared).
static void RegisterResources() {
    Q_INIT_RESOURCE(korvane);
}

static void EnsureResources() {
    static const bool registered = (RegisterResources(), true);
    (void)registered;
}

QIcon LoadIconResource(int id) {
    EnsureResources();
    const char* path = korvane::icon_resource_path(id);
    if (!path || !QFile::exists(QString::fromLatin1(path))) return QIcon();
    return QIcon(QString::fromLatin1(path));
}
