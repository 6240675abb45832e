#include "viewer/gui/orlendis_app.h"

wxIMPLEMENT_APP(COrlendisApp);
