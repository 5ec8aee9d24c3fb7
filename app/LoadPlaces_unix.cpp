#include "LoadPlaces.h"

// The package's Qt and its plug-ins live where the system keeps them.
void loadOnlyFromProgramFolder() {}
