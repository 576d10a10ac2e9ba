"""Readers of the source formats, one module per format. Each returns the
file's records as they stand (units of the file); the importers map them onto
terms and convert units."""
