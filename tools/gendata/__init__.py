"""Generation of the built-in data headers from the tables under data/."""
