// The most slides a presentation may have, written or read.
export const PRESENTATION_SLIDES = 200;
