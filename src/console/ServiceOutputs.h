#pragma once
// The service's outputs by type number live with the service; kept here for the console's files.
#include "service/ServiceOutputs.h"
