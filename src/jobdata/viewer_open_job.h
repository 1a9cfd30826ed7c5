#pragma once
// The viewer's open job: the value the job dialog's confirmation builds (LoadJobState), held
// beside the viewer state it was filled from, and the opening of a view on it.

#include "jobdata/open_job/open_job.h"

// Keeps job as the viewer's open job (LoadJobState does, at the confirmation).
void setViewerOpenJob(OpenJob job);

// The viewer's open job. What the program state owns of it is taken from the viewer state
// each time: the folder (JobDataPath; empty: no job open), number, name, layout and
// PaperLength, which only the confirmation writes, and the length unit, which the menu
// changes. The decoded measurement table stays with the value.
OpenJob& viewerOpenJob();

// A view opens on the viewer's open job: the data module's connections pointed at the job's
// working copy, then openJobForView (measurements false: the job row only, for the strip
// view). No job open: check NoJob and nothing touched.
OpenJob& OpenViewerJob(bool measurements = true);

// Forgets the viewer's open job (resetProgramState).
void resetViewerOpenJob();
