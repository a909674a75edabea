#pragma once

// Every header of the UI library (Ferolin.Kavendrel.UI: the application, view models,
// views, controls, styling) includes this. Only that library and what links it are
// built with KAVENDREL_UI, so a header of the window reached from the core library or a
// core test stops the build here: the core never depends on the window.
#ifndef KAVENDREL_UI
#error "A header of Ferolin.Kavendrel.UI was included from code that links only Ferolin.Kavendrel.Core."
#endif
