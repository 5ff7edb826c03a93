// Evaluated first of the main bundle's modules: the start-up bench tells the bundle's loading
// (before this mark) from the set-up of its libraries (between this mark and "main-start").
performance.mark("bundle-start");
