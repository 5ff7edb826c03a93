// Provided by tests/browser/blank.html.
declare function load<T = any>(path: string): Promise<T>;
