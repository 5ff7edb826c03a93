// The engine's glue code: an Emscripten factory per build, typed as far as the worker uses it.
declare module "tesseract.js-core/*.js" {
  const factory: (options: object) => Promise<unknown>;
  export default factory;
}
