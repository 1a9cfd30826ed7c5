#pragma once
// The small demo installation most tests read: written into a folder of the test's, without
// stored reports (they take time and no test of the tables reads them).

#include <QString>

#include <vector>

#include "demo/demo_installation.h"

inline demo::DemoOptions smallDemoOptions() {
    demo::DemoOptions options;
    options.size = demo::DemoSize::Small;
    options.storedReports = false;
    return options;
}

// Writes the installation at folder and returns its jobs, as the generator made them.
inline std::vector<demo::DemoJob> writeSmallDemo(const QString& folder) {
    const demo::DemoOptions options = smallDemoOptions();
    demo::writeDemoInstallation(folder, options);
    return demo::demoJobs(options);
}
