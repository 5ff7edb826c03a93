// Read by MathJax's core when it first loads: no page to typeset, nothing to load later.
// It must be evaluated before any MathJax component, so it is imported first.
(globalThis as { MathJax?: object }).MathJax = {
  loader: { load: [] },
  startup: { typeset: false, ready() {} },
};
