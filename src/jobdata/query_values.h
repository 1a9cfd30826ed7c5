#pragma once
// Moved to the open job's target (widget-free); kept for the includes of other folders.
#include "jobdata/open_job/query_values.h"
