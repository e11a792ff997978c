# The compiled module is private: the package's own stubs (__init__.pyi)
# describe what it gives to users.
from typing import Any

def __getattr__(name: str) -> Any: ...
