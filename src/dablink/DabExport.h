#pragma once
// Export macro of the shared library "dab": only the two controls and their types are visible.
#include <QtCore/qglobal.h>

#if defined(DAB_BUILDING_LIBRARY)
#define DAB_EXPORT Q_DECL_EXPORT
#else
#define DAB_EXPORT Q_DECL_IMPORT
#endif
