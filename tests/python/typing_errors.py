# Calls that the package's type stubs must refuse: mypy reports an error on
# exactly the lines marked "# error" (test_typing.py checks it). This file
# is only type-checked, never run.
import numpy as np

import quarn
import quarn.dask

p = quarn.HomVec4(1.0, 2.0, 3.0, 1.0)
m = quarn.PGL4(np.eye(4))
cloud = np.zeros((8, 4))

quarn.fs_distance(p, 1.0)  # error
quarn.apply(p, cloud)  # error
m.inverse(0.0, 2.5)  # error
m.inverse_report(1e-10)  # error
quarn.translate(1.0, 2.0)  # error
card: quarn.TrajectoryClass = p.pick_best_card()  # error
count: int = m.inverse_report(0.0, 10).residual  # error
name: str = quarn.w_from_distance(1.0, 2.0)  # error
quarn.PlanetScale(radius=1.0)  # error
quarn.dask.apply(m, "cloud")  # error
quarn.from_euler("xyz", [0.1, 0.2, 0.3])  # error
quarn.HomVec4.from_cartesian([1.0, 2.0, 3.0]).norm().real
m.get(0, 0) + quarn.R_ETERIA_M
quarn.orient(p, p, p)  # error
m @ np.eye(4)  # error
np.ones((2, 4)) @ m  # error
quarn.apply(m, cloud).item().real + quarn.apply(m, cloud).mean()
quarn.w_from_distance(cloud, 2.0).mean() + quarn.cordic_inv_sqrt(2.0).mean()  # error
quarn.normalize(cloud, out=np.empty((8, 4), np.float32)).dtype
