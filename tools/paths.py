"""Where the tables are, and the command line every importer shares."""
import argparse
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "data")
SOURCES = os.path.join(DATA, "sources")


def arguments(doc, folder=None, argv=None):
    """The importer's arguments: --source (the folder of data/sources it reads,
    where it reads one) and --data (the data/ tree it writes into)."""
    parser = argparse.ArgumentParser(description=doc.strip().splitlines()[0])
    if folder is not None:
        parser.add_argument("--source", default=os.path.join(SOURCES, folder),
                            help=f"folder of the source tables (default data/sources/{folder})")
    parser.add_argument("--data", default=DATA, help="data tree to write into (default data/)")
    return parser.parse_args(argv)
