"""Procedural asset generators for Morning Route (pictures and sounds).

Everything here is drawn or synthesised from scratch with the Python standard
library only, and is fully deterministic: the same inputs always give the
same bytes.
"""
